' Variants: plain values become the host's boxes on assignment and as "As Variant" arguments;
' reading one as a declared type converts as the host's readers do; VarType answers the host's
' codes; operators and Print see the value held.
Var v As Variant = 3
Print v
Print VarType(v)
Var n As Integer = v + 4
Print n
v = 2.5
Print VarType(v)
Print v * 2
v = "12.5abc"
Print VarType(v)
Var d As Double = v
Print d
Var i As Integer = v
Print i
v = True
Print VarType(v)
Print v
Var s As String = v
Print s
v = Nil
Print VarType(v)
Print v Is Nil
Var w As Variant = "text"
Print w + "!"
Print VarType(New Dictionary)

' A routine's "As Variant" parameter receives a box; its text as the host writes it.
Function Describe(x As Variant) As String
  Var t As String = x
  Return Str(VarType(x)) + " " + t
End Function
Print Describe(7)
Print Describe(0.1)
Print Describe("seven")
Print Describe(False)

' Comparisons unbox both sides.
Var a As Variant = 10
Var b As Variant = 10
Print a = b
Print a < 11
Print a = 10.0

' A Variant holding a Boolean is a condition.
Var flag As Variant = True
If flag Then Print "flag set"
Var count As Variant = 0
While count < 3
  count = count + 1
Wend
Print count
Print VarType(count)

' Each box is of a class under Variant; IsA tells them apart where VarType does not.
Var kinds() As Variant = Array(1, 2.5, True, "text")
For Each k As Variant In kinds
  Print Str(k IsA _VariantInt64) + " " + Str(k IsA _VariantUInt64) + " " + _
      Str(k IsA _VariantDouble) + " " + Str(k IsA _VariantBoolean) + " " + _
      Str(k IsA _VariantString) + " " + Str(k IsA Variant)
Next

' A value boxes as the kind of the type it was converted to: typed variables give the host's
' Int32, UInt32, UInt64, Single, Currency, Color, Ptr and Text boxes; literals and computed
' values are Integer, Double, Boolean or String. Arrays become host arrays of their element
' type's code; a Date and a DateTime answer codes of their own.
Var i32 As Int32 = -7
Var i16 As Int16 = 3
Var u8 As UInt8 = 200
Var u32 As UInt32 = 4294967295
Var u64 As UInt64 = &hFFFFFFFFFFFFFFFF
Var sgl As Single = 1.5
Var cur As Currency = 1.23456
Var col As Color = &cFF000080
Var ptr As Ptr = 4096
Var txt As Text = "text"
Var typed() As Variant = Array(i32, i16, u8, u32, u64, sgl, cur, col, ptr, txt, i32 + 1)
For Each k As Variant In typed
  Print Str(VarType(k)) + " " + Str(k) + " " + Str(k IsA _VariantInt32) + " " + _
      Str(k IsA _VariantUInt32) + " " + Str(k IsA _VariantUInt64) + " " + _
      Str(k IsA _VariantCurrency) + " " + Str(k IsA _VariantText)
Next
Var back As Color = typed(7)
Print back
Var ints() As Int32
Var texts() As String
Var dates() As Date
Var times() As DateTime
Var objects() As Variant
For Each a As Variant In Array(ints, texts, dates, times, objects)
  Print VarType(a)
Next
Print VarType(New Date)
Print VarType(New DateTime(0, Nil))
