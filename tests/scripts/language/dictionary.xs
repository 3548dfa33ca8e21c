' The host's Dictionary: Value read and assigned, HasKey, Count and KeyCount, Keys and Values in
' the pairs' order, Lookup, Key, Remove, RemoveAll, and KeyNotFoundException caught by class.
Var d As New Dictionary
Print d.Count
d.Value("a") = 1
d.Value("b") = "two"
d.Value(3) = 3.5
d.Value("A") = 10
Print d.Count
Print d.KeyCount
Print d.Value("a")
Print d.Value("b")
Print d.Value(3) * 2
Print d.HasKey("B")
Print d.HasKey("3")
Print d.HasKey(3)
For Each k As Variant In d.Keys
  Print k
Next
For Each x As Variant In d.Values
  Print x
Next
Print d.Key(1)
Print d.Lookup("zz", "none")
Print d.Lookup("b", "none")
Var total As Integer = d.Value("a") + d.Value(3)
Print total

' Objects as values are the objects themselves.
Var inner As New Dictionary
inner.Value("deep") = True
d.Value("inner") = inner
Var back As Dictionary = d.Value("inner")
Print back Is inner
Print back.Value("deep")

d.Remove("b")
Print d.Count
Try
  d.Remove("b")
Catch e As KeyNotFoundException
  Print "KeyNotFound: " + e.Message
End Try
Try
  Print d.Value("missing")
Catch e As RuntimeException
  Print "Runtime: " + e.Message
End Try
Try
  Print d.Key(9)
Catch e As OutOfBoundsException
  Print "OutOfBounds: " + e.Message
End Try
d.RemoveAll
Print d.Count
Print d.HasKey("a")
