' UTF-32 without a byte-order mark is big-endian to the script, the host and Core Foundation
' alike: the text the script reads is the text the plugin receives. A mark chooses the order.
Function Bytes(values() As Integer) As String
  Var m As New MemoryBlock(values.Count)
  For i As Integer = 0 To values.LastIndex
    m.Byte(i) = values(i)
  Next
  Return DefineEncoding(m.StringValue(0, m.Size), Encodings.UTF32)
End Function
' "{1, 2}" big-endian without a mark.
Var be As String = Bytes(Array(0, 0, 0, &h7B, 0, 0, 0, &h31, 0, 0, 0, &h2C, 0, 0, 0, &h20, _
  0, 0, 0, &h32, 0, 0, 0, &h7D))
Print be.Length
Print NSStringCompareZVK(be, "{1, 2}", 0)
Print New NSPointZVK(be).Y
' "{3, 4}" little-endian after the mark FF FE 00 00.
Var marked As String = Bytes(Array(&hFF, &hFE, 0, 0, &h7B, 0, 0, 0, &h33, 0, 0, 0, &h2C, 0, 0, 0, _
  &h20, 0, 0, 0, &h34, 0, 0, 0, &h7D, 0, 0, 0))
Print marked.Length
Print New NSPointZVK(marked).X
' Little-endian without a mark reads big-endian: no text, for the script and the plugin both.
Var unmarked As String = Bytes(Array(&h7B, 0, 0, 0, &h7D, 0, 0, 0))
Try
  Print ConvertEncoding(unmarked, Encodings.UTF8).Bytes
Catch e As RuntimeException
  Print e.Message
End Try
Print New NSPointZVK(unmarked).X
' The script writes UTF-32 as the host does: the host-order mark, then little-endian units.
Var written As String = ConvertEncoding("{5, 6}", Encodings.UTF32)
Print written.Bytes
Print written.Middle(0, 1) = "{"
Print New NSPointZVK(written).Y
