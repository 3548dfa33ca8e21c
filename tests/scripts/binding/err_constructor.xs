Var c As New ScriptFixtureCounter
