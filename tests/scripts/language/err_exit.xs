Print "one"
If True Then
  Exit
End If
