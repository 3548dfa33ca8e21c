' AddressOf handed to a plugin parameter of a delegate type: the plugin receives a host delegate
' object and calls the routine through the invoker the host answers for it, with the C signature
' of the delegate's declaration; a method taken inside an object keeps its Self; a String result
' is a reference the plugin owns; an exception raised in the routine reaches the script once the
' plugin function has returned; a Nil delegate has no invoker.
Function Triple(x As Integer) As Integer
  Return x * 3
End Function

Function Negate(x As Integer) As Integer
  Return -x
End Function

Function Repeat(s As String, times As Int32) As String
  Var r As String
  For i As Integer = 1 To times
    r = r + s
  Next
  Return r + "|"
End Function

Function Picky(x As Integer) As Integer
  If x = 0 Then Raise New OutOfBoundsException("zero")
  Return x
End Function

Class Scaler Inherits ScriptFixtureCounter
  Function Scale(x As Integer) As Integer
    Return x * Count
  End Function
  Function Run(x As Integer) As Integer
    Return ScriptFixtureCounter.Apply(AddressOf Scale, x)
  End Function
End Class

Print ScriptFixtureCounter.Apply(AddressOf Triple, 14)
Print ScriptFixtureCounter.Apply(AddressOf Negate, 5)
Print ScriptFixtureCounter.Apply(AddressOf Triple, 3074457345618258602)
Print ScriptFixtureCounter.ApplyText(AddressOf Repeat, "ab", 2)
Print ScriptFixtureCounter.Apply(Nil, 1)

Var s As New Scaler(7)
Print s.Run(6)

Var f As Integer
f = ScriptFixtureCounter.Apply(AddressOf Picky, 4)
Print f
Try
  f = ScriptFixtureCounter.Apply(AddressOf Picky, 0)
  Print "not reached"
Catch e As OutOfBoundsException
  Print "caught " + e.Message
End Try
