' A host without the global method VarType: the Variant's "Type" property decides. Boxes have
' it and convert as on a full host; objects that are no box have none, read as code 0 and
' convert to nothing.
Var i32 As Int32 = -3
Var sgl As Single = 0.5
Var col As Color = &c0000FF
Var txt As Text = "text"
For Each v As Variant In Array(i32, sgl, 2.5, True, "string", txt, col)
  Print ProbeDescription(v)
Next
Var numbers() As Integer = Array(1, 2)
Var d As New Dictionary
d.Value("k") = 1
Var field As Variant = ProbeNewObject("NSTextField")
For Each v As Variant In Array(New Date, numbers, d, field)
  Print ProbeRoundTrip(v) Is Nil
Next
