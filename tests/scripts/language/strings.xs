' Strings: the host's own strings, with an encoding. Character functions count characters;
' Bytes counts bytes.
Var s As String = "Grüße"
Print s.Length
Print s.Bytes
Print Len(s) + LenB(s)
Print s.Left(3) + "|" + s.Right(2) + "|" + s.Middle(1, 2) + "|" + Mid(s, 2, 2)
Print s.IndexOf("ß")
Print InStr(s, "E")
Print InStr(3, "abcabc", "a")
Print s.Uppercase
Print "  padded  ".Trim + "|" + "  padded".TrimLeft + "|" + RTrim("padded  ") + "|"
Print "a-b-c".Replace("-", "+") + " " + "a-b-c".ReplaceAll("-", "+")
Print "one,two,three".NthField(",", 2) + " " + Str(CountFields("one,two,three", ","))
Print Asc("A") + Asc("é")
Print Chr(72) + Chr(105) + Chr(8364)
Print "abc".Contains("B")
Print "Hello".BeginsWith("he")
Print "Hello".EndsWith("LO")
Print "42".ToInteger + 1
Print "2.5".ToDouble * 2

' Encodings.
Print s.Encoding = Encodings.UTF8
Print s.Encoding.InternetName
Var utf16 As String = s.ConvertEncoding(Encodings.UTF16BE)
Print utf16.Bytes
Print utf16.Length
Print utf16
Print utf16 = s
Var latin As String = ConvertEncoding(s, Encodings.ISOLatin1)
Print latin.Bytes
Print latin.Encoding.InternetName
Var raw As String = DefineEncoding(s, Nil)
Print raw.Encoding Is Nil
Print raw.Length
Var back As String = raw.DefineEncoding(Encodings.UTF8)
Print back.Length
Print back = s
' Joining strings of two encodings gives UTF-8 text.
Var joined As String = latin + utf16
Print joined.Encoding.InternetName
Print joined
Print joined.Bytes
Try
  Var bad As String = "€".ConvertEncoding(Encodings.ASCII)
  Print "converted?"
Catch e As RuntimeException
  Print "cannot convert"
End Try
' A UTF-8 mark alone is the empty text to the host: it converts to the empty string, nil.
Var mark As New MemoryBlock(3)
mark.Byte(0) = &hEF
mark.Byte(1) = &hBB
mark.Byte(2) = &hBF
Var marked As String = mark.StringValue(0, 3).DefineEncoding(Encodings.UTF8)
Var unmarked As String = marked.ConvertEncoding(Encodings.UTF16)
Print unmarked.Bytes
Print unmarked.Encoding Is Nil
