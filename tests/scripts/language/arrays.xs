' Arrays: declarations, bounds, members, reference semantics, For Each, Join and Split.
Var empty() As String
Print empty.LastIndex
Print empty.Count
Var sized(2) As Integer
Print sized.LastIndex
Print sized(2)
sized(0) = 7
sized.Add(9)
Print sized(0) + sized(3)
Print Ubound(sized)

Var names() As String = Array("b", "c")
names.AddAt(0, "a")
names.Append("d")
Print Join(names, ",")
names.RemoveAt(1)
Print Join(names, ",")
Print names.IndexOf("d")
Print names.IndexOf("zz")
Print names.Pop
Print names.Count

' Assigning an array shares it, as in the host language.
Var alias() As String = names
alias.Add("shared")
Print names.LastIndex

Var numbers() As Integer = Array(5, 3, 9, 1)
numbers.Sort
Var text As String
For Each n As Integer In numbers
  text = text + Str(n) + " "
Next
Print text
numbers.ResizeTo(1)
Print numbers.Count
numbers.RemoveAll
Print numbers.Count

Var mixed() As Double = Array(1, 2.5)
Print mixed(0) + mixed(1)
Var parts() As String = Split("x-y--z", "-")
Print parts.Count
Print parts(3)
Print Join(Split("a b c"), "+")

Try
  Print sized(10)
Catch e As OutOfBoundsException
  Print "OutOfBoundsException: " + e.Message
End Try
Try
  names.RemoveAt(-1)
Catch e As OutOfBoundsException
  Print "caught RemoveAt"
End Try
