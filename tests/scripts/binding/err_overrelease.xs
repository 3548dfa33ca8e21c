Var c As New ScriptFixtureCounter(0)
OverRelease(c)
Print "over"
