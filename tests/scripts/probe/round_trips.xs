' Host values to Cocoa and back through the probe part (ZVK_GetVariantAsNSObject:, then
' ZVK_NewVariantFromNSObject:): each value arrives with the type code and value the conversions
' give it. Typed variables box as their own kinds (Int32, UInt32, UInt64, Single, Currency,
' Color, Ptr, Text); arrays become NSMutableArrays and come back as object arrays.

Function Show(v As Variant) As String
  If v Is Nil Then Return "Nil"
  Var t As Integer = VarType(v)
  If t >= 4096 Then
    Var items() As Variant = v
    Var parts() As String
    For Each x As Variant In items
      parts.Add(Show(x))
    Next
    Return Str(t) + " [" + Join(parts, ", ") + "]"
  End If
  Select Case t
  Case 7
    Var d As Date = v
    Return "7 " + d.SQLDateTime + " " + Str(d.GMTOffset)
  Case 38
    Var dt As DateTime = v
    Return "38 " + dt.SQLDateTime + " " + Str(dt.TimeZone.SecondsFromGMT)
  Case 9
    Return "9 object"
  End Select
  Return Str(t) + " " + Str(v)
End Function

Var i32min As Int32 = -2147483648
Var i32max As Int32 = 2147483647
Var u32 As UInt32 = 4294967295
Var u64 As UInt64 = &hFFFFFFFFFFFFFFFF
Var i64 As Integer = -9223372036854775807 - 1
Var sgl As Single = 0.1
Var cur As Currency = -12.3456
Var col As Color = &c33669900
Var txt As Text = "Grüße"
Var latin As String = ConvertEncoding("café", Encodings.ISOLatin1)
Var utf16 As String = ConvertEncoding("日本", Encodings.UTF16)
Var when As New Date(2020, 2, 29, 13, 14, 15, 2)
Var instant As New DateTime(1700000000, New TimeZone(-18000))
Var ints() As Int32
ints.Add(-7)
ints.Add(2147483647)
Var numbers() As Integer = Array(1, -2)
Var reals() As Double = Array(1.5, -0.25)
Var singles() As Single
singles.Add(0.5)
Var texts() As String = Array("a", "", "ü")
Var flags() As Boolean = Array(True, False)
Var dates() As Date
dates.Add(when)
Var mixed() As Variant = Array(1, "two", Nil, 3.5)

Var values() As Variant = Array(i32min, i32max, u32, u64, i64, sgl, 2.5, cur, True, False, _
    "x", "", txt, latin, utf16, col, when, instant, ints, numbers, reals, singles, texts, flags, _
    dates, mixed)
For Each v As Variant In values
  Print Show(v) + " -> " + Show(ProbeRoundTrip(v))
Next

' The unsigned extremes come back unsigned: the boxes' classes are the unsigned ones.
Var back As Variant = ProbeRoundTrip(u64)
Print Str(back IsA _VariantUInt64) + " " + Str(back = u64)

' A pointer Variant is taken as the Cocoa object it points at: nil here.
Var p As Ptr = 0
Print Show(ProbeRoundTrip(p))

' Empty arrays of a supported element type are empty arrays, not nil.
Var none() As Double
Print Show(ProbeRoundTrip(none))

' A colour becomes a generic RGB NSColor, its top byte the transparency (0 opaque); back it is
' the colour class's wrapper.
Var seeThrough As Color = &cFF000080
Print ProbeDescription(col)
Print ProbeDescription(seeThrough)
