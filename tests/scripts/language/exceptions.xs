' Exceptions: Raise, Try / Catch by class (the first Catch whose class fits), Finally on every
' way out, and the exceptions the language raises itself.
Sub Check(kind As Integer)
  Try
    Select Case kind
    Case 1
      Raise New NilObjectException("no object")
    Case 2
      Raise New OutOfBoundsException("too far", 42)
    Case 3
      Raise New RuntimeException("plain")
    End Select
    Print "no exception"
  Catch e As OutOfBoundsException
    Print "OutOfBounds " + e.Message + " " + Str(e.ErrorNumber)
  Catch e As RuntimeException
    Print "Runtime " + e.Message + " IsA NilObjectException: " + Str(e IsA NilObjectException)
  Finally
    Print "finally " + Str(kind)
  End Try
End Sub
Check(0)
Check(1)
Check(2)
Check(3)

' An exception no Catch takes goes on after Finally.
Try
  Try
    Raise New UnsupportedOperationException("inner")
  Catch e As OutOfBoundsException
    Print "wrong handler"
  Finally
    Print "inner finally"
  End Try
Catch e As UnsupportedOperationException
  Print "outer caught " + e.Message
End Try

' Raised again from a Catch.
Try
  Try
    Raise New RuntimeException("first")
  Catch e As RuntimeException
    Raise New OutOfBoundsException("second")
  End Try
Catch e
  Print "then " + e.Message
End Try

' Exceptions the language raises.
Var nothing As RuntimeException
Try
  Print nothing.Message
Catch e As NilObjectException
  Print "NilObjectException"
End Try
Try
  Print 1 \ 0
Catch e As RuntimeException
  Print e.Message
End Try
Try
  Raise Nil
Catch e As NilObjectException
  Print "Raise Nil"
End Try

' An exception object is an object like any other.
Var made As New RuntimeException
made.Message = "set later"
made.ErrorNumber = 7
Try
  Raise made
Catch e As RuntimeException
  Print e.Message + " " + Str(e.ErrorNumber) + " " + Str(e Is made)
End Try

' Return inside Try still runs Finally.
Function Guarded() As String
  Try
    Return "returned"
  Finally
    Print "cleanup"
  End Try
End Function
Print Guarded

' A script class deriving from a host exception class: raised and caught by its own class.
Class ScriptError Inherits RuntimeException
  Function Twice() As String
    Return Message + Message
  End Function
End Class
Try
  Raise New ScriptError("ab", 4)
Catch e As OutOfBoundsException
  Print "wrong"
Catch e As ScriptError
  Print e.Twice + " " + Str(e.ErrorNumber) + " " + Str(e IsA RuntimeException)
End Try
