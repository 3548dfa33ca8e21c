Var c As New ScriptFixtureCounter(0)
Var p As Ptr
Print c.Narrow(1, p, 2.5)
