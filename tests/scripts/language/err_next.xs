For i As Integer = 1 To 3
Next j
