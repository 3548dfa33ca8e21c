Var c As New ScriptFixtureCounter(0)
Print c.Add(True)
