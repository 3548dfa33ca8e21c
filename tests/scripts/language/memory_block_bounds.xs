' Every accessor of a MemoryBlock checks its bytes against the block without overflowing: an
' offset or length far past the end, negative, or near the largest Integer raises
' OutOfBoundsException on reading and on writing, and the block stays as it was.
Var m As New MemoryBlock(16)
Var offsets() As Integer = Array(-1, 13, 16, 9223372036854775807, -9223372036854775807 - 1, _
  9223372036854775806)
For Each offset As Integer In offsets
  Var raised As Integer = 0
  Try
    Print m.Int32Value(offset)
  Catch e As OutOfBoundsException
    raised = raised + 1
  End Try
  Try
    m.Int32Value(offset) = 1
  Catch e As OutOfBoundsException
    raised = raised + 1
  End Try
  Try
    Print m.Int64Value(offset)
  Catch e As OutOfBoundsException
    raised = raised + 1
  End Try
  Try
    m.DoubleValue(offset) = 1.5
  Catch e As OutOfBoundsException
    raised = raised + 1
  End Try
  Try
    Print m.Byte(offset)
  Catch e As OutOfBoundsException
    raised = raised + 1
  End Try
  Try
    Print m.StringValue(offset, 1).Bytes
  Catch e As OutOfBoundsException
    raised = raised + 1
  End Try
  Print Str(offset) + ": " + Str(raised) + " of 6 raised"
Next
Var lengths() As Integer = Array(-1, 17, 9223372036854775807, 9223372036854775800)
For Each length As Integer In lengths
  Try
    Print m.StringValue(8, length).Bytes
  Catch e As OutOfBoundsException
    Print "StringValue(8, " + Str(length) + "): " + e.Message
  End Try
  Try
    m.StringValue(1, length) = "x"
  Catch e As OutOfBoundsException
    Print "StringValue(1, " + Str(length) + ") =: " + e.Message
  End Try
Next
Var untouched As Boolean = True
For i As Integer = 0 To 15
  If m.Byte(i) <> 0 Then untouched = False
Next
Print untouched
