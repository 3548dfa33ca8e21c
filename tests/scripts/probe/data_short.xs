' A host whose MemoryBlocks come out smaller than asked: the block is released and
' OutOfMemoryException is raised.

Try
  Var v As Variant = ProbeNewValue("data", "hello")
  Print "no exception"
Catch e As OutOfMemoryException
  Print e.Message
End Try
