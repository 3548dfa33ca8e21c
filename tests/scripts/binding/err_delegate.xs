' A routine whose parameters do not match the delegate's declaration is refused before the
' plugin sees a delegate object.
Function Half(x As Double) As Integer
  Return x / 2
End Function

Print ScriptFixtureCounter.Apply(AddressOf Half, 4)
