Var c As New ScriptFixtureCounter(0)
c.FailWith("UnsupportedOperationException", "left uncaught")
