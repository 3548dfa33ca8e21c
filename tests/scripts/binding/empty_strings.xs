' The empty text reaches the plugin as nil, the host's empty string, wherever the script makes
' it: literals, results of string operations and of functions, properties, array elements, a
' Variant box, an event's result. A nil array is nil too.
Function Nothing() As String
  Return ""
End Function

Class Blank Inherits ScriptFixtureCounter
  Event Transform(s As String) As String
    Return s.Left(0)
  End Event
End Class

Var mb As New MemoryBlock(4)
Var c As New ScriptFixtureCounter(0)
c.Label = ""
Var v As Variant = ""
Var b As New Blank(0)
Var texts() As String = Array("a", "", "b".Left(0), "x".Uppercase.Mid(2))
Var checks() As Boolean = Array(IsNil(""), IsNil("x".Left(0)), IsNil("ab".Mid(5)), _
    IsNil("" + ""), IsNil("  ".Trim), IsNil("a".ReplaceAll("a", "")), _
    IsNil("a,".NthField(",", 2)), IsNil(Join(Array(""), ",")), IsNil(Nothing()), _
    IsNil(mb.StringValue(0, 0)), IsNil(c.Label), VariantTextIsNil(v), IsNil(b.FireText("abc")))
For Each check As Boolean In checks
  Print check
Next
Print IsNil("x")
Print NilElements(texts)
Print NilElements(Nil)
Print "".Encoding Is Nil
