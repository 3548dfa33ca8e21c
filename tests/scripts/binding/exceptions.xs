' Exceptions the plugin raises: pending when its function returns, then a script exception of
' the class the plugin made, caught by that class or any superclass (the host's chain).
Var c As New ScriptFixtureCounter(0)
Try
  c.Fail("plain failure")
Catch e As RuntimeException
  Print "RuntimeException: " + e.Message
End Try
Try
  c.FailWith("NilObjectException", "nothing there")
Catch e As OutOfBoundsException
  Print "wrong"
Catch e As NilObjectException
  Print "NilObjectException: " + e.Message + " " + Str(e IsA RuntimeException)
End Try
Try
  FailModule("from the module")
Catch e As ScriptFixtureError
  Print "ScriptFixtureError: " + e.Message
End Try
Try
  ScriptFixtureGlobals.FailModule("again")
Catch e As RuntimeException
  Print Str(e IsA ScriptFixtureError) + " " + e.Message
End Try
Var own As New ScriptFixtureError("raised by the script")
Try
  Raise own
Catch e As ScriptFixtureError
  Print e.Message
End Try
