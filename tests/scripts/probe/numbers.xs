' Numbers reach host code as the Variant of their type code's row: "c" a Boolean, C s S i q
' Integers, I a UInt32, Q a UInt64, f a Single, d and every code outside the table (B l L) a
' Double. The two CF Boolean constants are Booleans before any number test.

Function KindOf(v As Variant) As String
  If v Is Nil Then Return "Nil"
  If v IsA _VariantBoolean Then Return "Boolean"
  If v IsA _VariantInt64 Then Return "Integer"
  If v IsA _VariantUInt32 Then Return "UInt32"
  If v IsA _VariantUInt64 Then Return "UInt64"
  If v IsA _VariantSingle Then Return "Single"
  If v IsA _VariantDouble Then Return "Double"
  Return "something else"
End Function

' code, text
Var rows() As String = Array( _
  "c 1", "c 0", "c 65", "c -128", _
  "C 200", "C 255", _
  "s -5", "s 32767", "S 65535", _
  "i -2147483648", "I 4294967295", _
  "q -9000000000", "q 9223372036854775807", "Q 18446744073709551615", _
  "f 0.1", "f -2.5", "d 0.1", "d 1e300", _
  "B 1", "B 0", "l -7", "L 4294967295")
For Each row As String In rows
  Var code As String = NthField(row, " ", 1)
  Var text As String = NthField(row, " ", 2)
  Var v As Variant = ProbeNewValue("number:" + code, text)
  ' Script Integers are 64-bit signed: the bits of a UInt64 show in hexadecimal.
  Var shown As String = Str(v)
  If v IsA _VariantUInt64 Then
    Var bits As Integer = v
    shown = "&h" + Hex(bits)
  End If
  Print code + " " + text + ": " + KindOf(v) + " " + shown
Next

' A Single keeps single precision: it is not 0.1 as a Double is.
Var single As Double = ProbeNewValue("number:f", "0.1")
Var double As Double = ProbeNewValue("number:d", "0.1")
Print single = 0.1
Print double = 0.1

' The CF Boolean constants; a "c" number holding 1 is a Boolean too, by its row.
Print "true: " + KindOf(ProbeNewValue("true", "")) + " " + Str(ProbeNewValue("true", ""))
Print "false: " + KindOf(ProbeNewValue("false", "")) + " " + Str(ProbeNewValue("false", ""))

' Text that is no number of the code, and a code outside the probe's list, make no number.
Print KindOf(ProbeNewValue("number:C", "256"))
Print KindOf(ProbeNewValue("number:x", "1"))
