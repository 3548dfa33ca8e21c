' Functions and Subs: results, recursion, ByRef, Optional, defaults, ParamArray, AddressOf.
Function Factorial(n As Integer) As Integer
  If n <= 1 Then Return 1
  Return n * Factorial(n - 1)
End Function
Print Factorial(20)

Function NoReturn() As Integer
End Function
Print NoReturn

Sub Bump(ByRef value As Integer, by As Integer = 1)
  value = value + by
End Sub
Var a As Integer = 5
Bump(a)
Bump a, 10
Print a
Var list() As Integer = Array(1, 2, 3)
Bump(list(1), 40)
Print list(1)

Sub Untouched(value As Integer)
  value = 99
End Sub
Untouched(a)
Print a

Function Describe(name As String, Optional count As Integer) As String
  Return name + ":" + Str(count)
End Function
Print Describe("none")
Print Describe("some", 3)

Function Sum(ParamArray values As Integer) As Integer
  Var total As Integer
  For Each v As Integer In values
    total = total + v
  Next
  Return total
End Function
Print Sum()
Print Sum(1, 2, 3, 4)

Sub Early(flag As Boolean)
  If flag Then Exit Sub
  Print "ran to the end"
End Sub
Early(True)
Early(False)

Function FirstOver(limit As Integer) As Integer
  For i As Integer = 1 To 100
    Try
      If i * i > limit Then Return i
    Finally
      If i * i > limit Then Print "finally on the way out"
    End Try
  Next
End Function
Print FirstOver(50)

Function Twice(x As Double) As Double
  Return x * 2
End Function
Print Twice(4)
Var f As Variant = AddressOf Twice
Print f.Invoke(1.25)
Print f(3)

' A global variable of the script is seen inside routines.
Var counter As Integer
Sub Count()
  counter = counter + 1
End Sub
Count
Count()
Print counter
