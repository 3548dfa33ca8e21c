' A host without the eight reader entries ("VariantToString", ...): the readers fall back to
' the Variant's properties ("StringValue", "DoubleValue", "SingleValue", "BooleanValue",
' "Int32Value", "LongValue", "UInt32Value", "UInt64Value") and every value converts as on a
' full host.
Var i32 As Int32 = -2147483648
Var u32 As UInt32 = 4294967295
Var u64 As UInt64 = &hFFFFFFFFFFFFFFFF
Var sgl As Single = 0.5
Var col As Color = &c336699
Var txt As Text = "Grüße"
For Each v As Variant In Array(i32, u32, u64, -9, sgl, 2.5, True, "string", txt, col)
  Print ProbeDescription(v)
Next
