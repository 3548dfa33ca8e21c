' Arrays and sets become host object arrays whose elements are converted one by one: here
' Strings, the empty part included; an empty array is an empty host array, not nil.

Var v As Variant = ProbeNewValue("array", "one,two,,four")
Print VarType(v)
Var items() As Variant = v
Print items.Count
For Each item As Variant In items
  Print "[" + item + "] " + Str(VarType(item))
Next

Var none() As Variant = ProbeNewValue("array", "")
Print none.Count

' A set keeps one of equal members; its order is the set's, so it is sorted here.
Var members() As Variant = ProbeNewValue("set", "pear,apple,pear")
Var texts() As String
For Each m As Variant In members
  texts.Add(m)
Next
texts.Sort
Print Join(texts, " ")
