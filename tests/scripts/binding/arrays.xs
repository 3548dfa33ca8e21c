' Arrays crossing into the plugin as host arrays: a ParamArray, an array the plugin changes in
' place (the script sees the change), an array result.
Var c As New ScriptFixtureCounter(0)
Print c.Sum()
Print c.Sum(1, 2, 3.9)
Var values() As Integer = Array(1, 2, 3)
c.Doubles(values)
Print Str(values(0)) + " " + Str(values(1)) + " " + Str(values(2))
Var squares() As Integer = c.Squares(4)
Print squares.LastIndex
Print squares(3)
Print c.Squares(0).Count
