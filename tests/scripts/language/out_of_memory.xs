' A request for more memory than the machine has is the host's OutOfMemoryException, which the
' script catches: a size past what any allocation may take, and a size that merely fails.
Try
  Var huge As New MemoryBlock(9223372036854775807)
  Print huge.Size
Catch e As OutOfMemoryException
  Print "MemoryBlock(2^63-1): " + e.Message
End Try
Try
  Var huge As New MemoryBlock(35184372088832)
  Print huge.Size
Catch e As OutOfMemoryException
  Print "MemoryBlock(2^45): " + e.Message
End Try
Var list() As Integer
Try
  list.ResizeTo(9223372036854775807)
Catch e As OutOfMemoryException
  Print "ResizeTo(2^63-1): " + e.Message
End Try
Try
  list.ResizeTo(1099511627776)
Catch e As OutOfMemoryException
  Print "ResizeTo(2^40): " + e.Message
End Try
Var texts() As String = Array("a")
Try
  texts.ResizeTo(9223372036854775806)
Catch e As RuntimeException
  Print "String ResizeTo, as a RuntimeException: " + e.Message
End Try
Print list.Count
Print texts.Count
