' NSExceptionZVK: a host exception class of the plugin deriving from RuntimeException. One
' made by the script has no Cocoa exception behind it: no name, reason, user info or stack.
Var e As New NSExceptionZVK
Print e.Name = ""
Print e.Reason.Length
Print e.UserInfo Is Nil
Print e.callStackSymbols.Count
Print e IsA RuntimeException
e.Message = "set by the script"
Try
  Raise e
Catch caught As NSExceptionZVK
  Print caught.Message + " " + Str(caught Is e)
End Try
Try
  Raise New NSExceptionZVK
Catch caught As RuntimeException
  Print "caught as RuntimeException: " + Str(caught IsA NSExceptionZVK)
End Try

' The thirteen names of Cocoa's standard exceptions.
Var names() As String = Array(NSExceptionZVK.NSGenericException, _
  NSExceptionZVK.NSRangeException, NSExceptionZVK.NSInvalidArgumentException, _
  NSExceptionZVK.NSInternalInconsistencyException, NSExceptionZVK.NSMallocException, _
  NSExceptionZVK.NSObjectInaccessibleException, NSExceptionZVK.NSObjectNotAvailableException, _
  NSExceptionZVK.NSDestinationInvalidException, NSExceptionZVK.NSPortTimeoutException, _
  NSExceptionZVK.NSInvalidSendPortException, NSExceptionZVK.NSInvalidReceivePortException, _
  NSExceptionZVK.NSPortSendException, NSExceptionZVK.NSPortReceiveException)
For Each n As String In names
  Print n
Next

' A plugin function raising a host exception of the host's class.
Try
  Var r As New NSRectZVK(Nil)
Catch x As NilObjectException
  Print "NilObjectException: " + x.Message
End Try
