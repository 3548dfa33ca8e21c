' Chr makes UTF-8 text of a Unicode scalar value; a negative value, a surrogate or a value past
' U+10FFFF raises InvalidArgumentException instead of writing bytes that are no UTF-8.
Print Chr(0).Bytes
Print Chr(&h7FF).Bytes
Print Chr(&hFFFD).Bytes
Print Chr(&h10FFFF).Bytes
Var bad() As Integer = Array(-1, &hD800, &hDFFF, &h110000, 4294967361, -9223372036854775807 - 1)
For Each cp As Integer In bad
  Try
    Print Chr(cp).Bytes
  Catch e As InvalidArgumentException
    Print e.Message
  End Try
Next
