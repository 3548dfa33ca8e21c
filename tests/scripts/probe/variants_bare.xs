' A host without the reader entries and without the typed property getters: every number reads
' as zero, every string as the empty string (not nil), every colour as opaque black.
Var i32 As Int32 = -2147483648
Var u64 As UInt64 = &hFFFFFFFFFFFFFFFF
Var sgl As Single = 0.5
Var col As Color = &c336699
For Each v As Variant In Array(i32, u64, -9, sgl, 2.5, True, "string", col)
  Print ProbeDescription(v)
Next
