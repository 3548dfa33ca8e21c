Var n As Integer = 1
If n Then Print "x"
