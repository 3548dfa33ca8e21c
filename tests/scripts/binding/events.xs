' A class of the script deriving from a plugin class: its Event handlers are what the plugin
' calls (as C functions of the events' signatures), with Self the object; its own Subs and
' Functions and Constructor; exceptions raised in a handler reach the script once the plugin
' function has returned.
Var log() As String

Class Doubler Inherits ScriptFixtureCounter
  Event Changed(n As Integer) As Integer
    log.Add("changed " + Str(n))
    Return n * 10 + Self.Count
  End Event
  Event Transform(s As String) As String
    Return "<" + s.Uppercase + ">"
  End Event
  Sub Constructor(start As Integer)
    Count = start
    Label = "doubler"
  End Sub
  Function Summary() As String
    Return Label + "=" + Str(Count) + " " + Describe
  End Function
End Class

Class Failing Inherits ScriptFixtureCounter
  Event Changed(n As Integer) As Integer
    If n < 0 Then Raise New OutOfBoundsException("negative " + Str(n))
    Return n
  End Event
End Class

Var d As New Doubler(3)
Print d.Fire(4)
Print d.FireText("quiet")
Print d.Summary
Print d IsA ScriptFixtureCounter
Print d IsA Doubler
Print Join(log, ";")

Var base As New ScriptFixtureCounter(0)
Print base.Fire(4)
Print base.FireText("x")
Print base IsA Doubler

Var f As New Failing(0)
Print f.Fire(2)
Try
  Print f.Fire(-1)
Catch e As OutOfBoundsException
  Print "from the handler: " + e.Message
End Try
Print f.Fire(5)
