' Members and overloads are chosen by the type a value is declared as, as compiled host code
' chooses them, not by the class of the object it holds; a Nil of a declared class is that class.
Var r As New NSRectZVK(0, 0, 10, 10)
Var np As NSPointZVK
Var nr As NSRectZVK
' Contains with the point overload: nil is the point (0, 0), inside; with the rectangle
' overload: the zero rectangle, which no rectangle contains.
Print r.Contains(np)
Print r.Contains(nr)
Print r.Contains(New NSPointZVK(9, 5))
' Reason of a RuntimeException is the host's own, writable, also when the object is an
' NSExceptionZVK whose Reason is the plugin's read-only one.
Var e As RuntimeException = New NSExceptionZVK
e.Reason = "set through RuntimeException"
Print e.Reason
Try
  Raise e
Catch caught As RuntimeException
  Print caught.Reason
End Try
' A Nil object converted by its class's Operator_Convert, or printed, is a NilObjectException.
Try
  Var s As String = np
  Print s
Catch x As NilObjectException
  Print "convert: " + x.Message
End Try
Try
  Print nr
Catch x As NilObjectException
  Print "print: " + x.Message
End Try
Var ex As NSExceptionZVK = New NSExceptionZVK
ex.Reason = "refused"
