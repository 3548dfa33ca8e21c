' A host without the MemoryBlock constructor: every conversion of data raises
' OutOfMemoryException, the first and every later one.

For i As Integer = 1 To 2
  Try
    Var v As Variant = ProbeNewValue("data", "hello")
    Print "no exception"
  Catch e As OutOfMemoryException
    Print e.Message
  End Try
Next
