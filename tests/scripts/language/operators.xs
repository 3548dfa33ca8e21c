' Operators, their precedence and their types.
Print 7 \ 2
Print -7 \ 2
Print 7 Mod 3
Print -7 Mod 3
Print 7.5 Mod 2
Print 7 / 2
Print 6 / 3
Print 2 ^ 10
Print -2 ^ 2
Print 2 ^ -1
Print 1 + 2 * 3 - 4 / 2
Print (1 + 2) * 3
Print 2 * 3 Mod 4
Print 9223372036854775807 + 1
Print 5 - 2.5
Print "con" + "cat" + "enation"
Print 1 < 2
Print 2 <= 2
Print 3 >= 4
Print 2 <> 2
Print 1 = 1.0
Print "abc" = "ABC"
Print "apple" < "Banana"
Print "b" > "A"
Print True And False
Print True Or False
Print True Xor True
Print Not False
Print 12 And 10
Print 12 Or 3
Print 12 Xor 10
Print Not 0
Print Not 1 = 2
Print 1 + 1 = 2 And 2 + 2 = 4

' And and Or decide from the left side alone when they can.
Var calls As Integer
Function Touch(result As Boolean) As Boolean
  calls = calls + 1
  Return result
End Function
Var r As Boolean = False And Touch(True)
r = True Or Touch(True)
Print calls
r = True And Touch(False)
Print calls
Print r

Var n As Integer = 5
n += 3
n -= 1
n *= 2
Print n
Var d As Double = 9
d /= 2
Print d
