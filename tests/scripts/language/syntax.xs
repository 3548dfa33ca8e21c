' Comments, continued lines and case: keywords and names are the same in any case.
// a comment of the other kind
Rem and the oldest kind
DIM Total as INTEGER = 1 + _
  2 + _ ' a comment after the continuation mark
  3
print total
VAR message AS string = "case" ' trailing comment with "quotes"
IF MESSAGE = "CASE" then
  PRINT "keywords in any case"
END IF
for I as integer = 1 TO 2
  total = TOTAL + i
NEXT
Print Total
Dim a, b As Integer, c As String = "c"
Print a + b
Print c
Var inferred = 2.5
Print inferred * 2
