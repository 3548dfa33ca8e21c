Function F(n As Integer) As Integer
  Return F(n + 1)
End Function
Print F(0)
