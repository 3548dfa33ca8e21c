Var c As New ScriptFixtureCounter(0)
c.Doubled = 3
