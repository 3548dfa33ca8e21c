' A host without the Variant makers and without REALnewInstance: each conversion that needs one
' gives nil, and nothing is left behind.

Var kinds() As String = Array("string hello", "url https://example.com/", "true -", "false -", _
  "number:i 5", "number:d 2.5", "number:f 1.5", "number:I 7", "number:Q 7", "number:c 1", _
  "rect {{1, 2}, {3, 4}}", "date 0")
For Each k As String In kinds
  Print k + ": " + Str(ProbeNewValue(NthField(k, " ", 1), NthField(k, " ", 2)) Is Nil)
Next
Print "NSTextField: " + Str(ProbeNewObject("NSTextField") Is Nil)
Print "CFUUID: " + Str(ProbeNewObject("CFUUID") Is Nil)
