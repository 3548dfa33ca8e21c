Class Wrong Inherits ScriptFixtureCounter
  Event Missing()
  End Event
End Class
