' The host's MemoryBlock: made with a size, its bytes read and written by the typed accessors
' at byte offsets (little-endian, as the host's memory is).
Var mb As New MemoryBlock(16)
Print mb.Size
Print mb.Byte(3)
mb.Byte(0) = 65
mb.UInt8Value(1) = 66
Print mb.StringValue(0, 2)
mb.Int32Value(4) = -2
Print mb.Int32Value(4)
Print mb.UInt32Value(4)
Print mb.Byte(4)
mb.DoubleValue(8) = 2.5
Print mb.DoubleValue(8)
mb.StringValue(0, 3) = "xyz"
Print mb.StringValue(0, 4).Bytes
Print DefineEncoding(mb.StringValue(0, 3), Encodings.UTF8)
Print mb IsA MemoryBlock
Try
  Print mb.Int64Value(12)
Catch e As OutOfBoundsException
  Print e.Message
End Try
Var empty As New MemoryBlock
Print empty.Size
