Var x As Integer = 3 $ 4
