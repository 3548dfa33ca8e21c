Class Wrong Inherits ScriptFixtureCounter
  Event Changed(n As Double) As Integer
  End Event
End Class
