' Dictionaries whose members the host cannot find for their class (two subclasses here, the
' switches withhold a member of each). Without the key getter every key is nil, no entry is
' kept, and the value getter, still asked for the nil key, raises KeyNotFoundException in the
' host, which reaches the script when the conversion returns. Without the value getter the keys
' convert and every value is NSNull, which comes back as Nil. A plain Dictionary converted next
' has all its members again.
Class Table Inherits Dictionary
End Class
Class Ledger Inherits Dictionary
End Class

Var t As New Table
t.Value("a") = 1
Try
  Print ProbeDescription(t)
Catch e As KeyNotFoundException
  Print "KeyNotFoundException: " + e.Message
End Try

Var l As New Ledger
l.Value("a") = 1
l.Value("b") = "two"
Print ProbeDescription(l)
Var back As Dictionary = ProbeRoundTrip(l)
Print Str(back.KeyCount) + " " + Str(back.Value("a") Is Nil) + " " + Str(back.Value("b") Is Nil)

Var d As New Dictionary
d.Value("a") = 1
Var plain As Dictionary = ProbeRoundTrip(d)
Print plain.Value("a")
