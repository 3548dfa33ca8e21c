' Properties of a plugin class: standard accessors (Integer, String, object, Boolean), custom
' accessors (a Double, whose setter raises on a negative value), a read-only one; a shared
' property, a module property by its bare name and through its module, and constants.
Var c As New ScriptFixtureCounter(0)
Print c.Count
c.Count = 41
c.Count = c.Count + 1
Print c.Count
Print c.Doubled
c.Label = "tally"
Print c.Label
Print c.Other Is Nil
c.Other = New ScriptFixtureCounter(5)
Print c.Other.Count
c.Other.Other = c
Print c.Other.Other Is c
c.Other.Other = Nil
Print c.Flag
c.Flag = True
Print c.IsOn
Print c.Scale
c.Scale = 2.5
Print c.Scale
Try
  c.Scale = -1
Catch e As OutOfBoundsException
  Print "refused: " + e.Message
End Try
Print c.Scale

Print ScriptFixtureCounter.Total
ScriptFixtureCounter.Total = 10
Var made As New ScriptFixtureCounter(1)
Print ScriptFixtureCounter.Total
Print Level
Level = 3
ScriptFixtureGlobals.Level = ScriptFixtureGlobals.Level * 2
Print Level
Print ScriptFixtureCounter.kLimit + 1
Print ScriptFixtureCounter.kName
