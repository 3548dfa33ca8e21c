' Control flow: If forms, For with steps, For Each, While, Do, Select Case, Exit and Continue.
Var x As Integer = 7
If x > 5 Then
  Print "big"
ElseIf x > 2 Then
  Print "medium"
Else
  Print "small"
End If
If x = 3 Then
  Print "three"
ElseIf x = 7 Then
  Print "seven"
End If
If x < 0 Then Print "negative" Else Print "not negative"
If x > 0 Then Print "positive"

Var line As String
For i As Integer = 1 To 5
  line = line + Str(i)
Next
Print line
line = ""
For i As Integer = 10 To 1 Step -3
  line = line + Str(i) + " "
Next i
Print line
line = ""
For i As Integer = 3 DownTo 1
  line = line + Str(i)
Next
Print line
For i As Integer = 1 To 0
  Print "never"
Next
Var k As Integer
For k = 0 To 2
Next
Print k
For d As Double = 0 To 1 Step 0.25
  line = Str(d)
Next
Print line

Var total As Integer
For Each v As Integer In Array(4, 5, 6)
  total = total + v
Next
Print total

Var n As Integer = 0
While n < 3
  n = n + 1
Wend
Print n
Do
  n = n - 1
Loop Until n = 0
Print n
Do Until n = 4
  n = n + 2
Loop
Print n
Do While n > 100
  Print "never"
Loop

' Exit and Continue: with and without their loop's word, out of nested loops.
line = ""
For i As Integer = 1 To 10
  If i Mod 2 = 0 Then Continue
  If i > 7 Then Exit
  line = line + Str(i)
Next
Print line
line = ""
For i As Integer = 1 To 3
  Var j As Integer = 0
  While True
    j = j + 1
    If j > i Then Exit While
    If i = 3 Then Exit For
    line = line + Str(i) + Str(j) + " "
  Wend
Next
Print line
n = 0
Do
  n = n + 1
  If n < 5 Then Continue Do
  Exit Do
Loop
Print n

Function Grade(score As Integer) As String
  Select Case score
  Case 100
    Return "perfect"
  Case 90 To 99
    Return "A"
  Case 80, 85
    Return "B"
  Case Is < 50
    Return "fail"
  Case Else
    Return "other"
  End Select
End Function
Print Grade(100) + " " + Grade(95) + " " + Grade(85) + " " + Grade(10) + " " + Grade(70)
Select Case "Hello"
Case "hello"
  Print "strings match without regard to case"
End Select
Select Case 3
Case 1
  Print "one"
End Select
Print "done"
