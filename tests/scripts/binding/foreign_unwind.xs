' An exception that is not the script's (in the real host: a Cocoa exception raised by host
' code) passes through a handler and the script's frames untouched, to the plugin's guard that
' encloses the event; Finally blocks on the way still run.
Var trail() As String
Class Unwinding Inherits ScriptFixtureCounter
  Event Changed(n As Integer) As Integer
    Try
      If n = 1 Then Unwind
      Return n
    Finally
      trail.Add("finally " + Str(n))
    End Try
  End Event
End Class
Var u As New Unwinding(0)
Print u.Guarded(5)
Print u.Guarded(1)
Print Join(trail, ", ")
