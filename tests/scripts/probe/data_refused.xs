' A host that will not make a MemoryBlock of the size wanted: OutOfMemoryException with the size
' in its message, and no block.

Var v As Variant
Try
  v = ProbeNewValue("data", "hello, world")
  Print "no exception"
Catch e As OutOfMemoryException
  Print e.Message
End Try
Print v Is Nil

' Within the limit a block is made.
Var small As MemoryBlock = ProbeNewValue("data", "tiny")
Print small.StringValue(0, 4)
