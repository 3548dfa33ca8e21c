Print "before"
If True Then
  Print "never runs"
