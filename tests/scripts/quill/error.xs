' NSErrorZVK: errors made by the script, adopted by Handle, and every member read.
Var e As NSErrorZVK = NSErrorZVK.error("MyDomain", 42)
Print Str(e.Code) + " " + e.Domain
Print e.LocalizedDescription
Print e.Description
Print e.LocalizedFailureReason = ""
Print e.LocalizedRecoverySuggestion = ""
Print e.userInfo Is Nil
Var again As NSErrorZVK = NSErrorZVK.error("MyDomain", 42)
Print "two calls, two errors: " + Str(again.Handle <> e.Handle)

' Made with a user info whose texts the error answers with.
Var info As New Dictionary
info.Value(NSErrorZVK.NSLocalizedDescriptionKey) = "Could not save."
info.Value(NSErrorZVK.NSLocalizedFailureReasonErrorKey) = "The disk is full."
info.Value(NSErrorZVK.NSLocalizedRecoverySuggestionErrorKey) = "Free some space."
Var full As New NSErrorZVK(NSErrorZVK.NSCocoaErrorDomain, 640, info)
Print full.LocalizedDescription
Print full.LocalizedFailureReason
Print full.LocalizedRecoverySuggestion
Var back As Dictionary = full.userInfo
Print Str(back.KeyCount) + " " + back.Value(NSErrorZVK.NSLocalizedFailureReasonErrorKey)
Print New NSErrorZVK(NSErrorZVK.NSPOSIXErrorDomain, 2).LocalizedDescription

' Adopted by its Handle: a second wrapper of the same error.
Var adopted As New NSErrorZVK(full.Handle)
Print Str(adopted.Handle = full.Handle) + " " + Str(adopted.Code)

' Bad input.
Try
  Var none As New NSErrorZVK(0)
Catch x As NilObjectException
  Print "NilObjectException: " + x.Message
End Try
Try
  Var pool As New NSAutoreleasePoolZVK
  Var notAnError As New NSErrorZVK(pool.Handle)
Catch x As UnsupportedOperationException
  Print "UnsupportedOperationException: " + x.Message
End Try
Try
  full.Constructor("Again", 1)
Catch x As UnsupportedOperationException
  Print "UnsupportedOperationException: " + x.Message
End Try
Print full.Code

' The thirteen constants.
Var names() As String = Array(NSErrorZVK.NSCocoaErrorDomain, NSErrorZVK.NSPOSIXErrorDomain, _
  NSErrorZVK.NSOSStatusErrorDomain, NSErrorZVK.NSMachErrorDomain, _
  NSErrorZVK.NSUnderlyingErrorKey, NSErrorZVK.NSLocalizedDescriptionKey, _
  NSErrorZVK.NSLocalizedFailureReasonErrorKey, NSErrorZVK.NSLocalizedRecoverySuggestionErrorKey, _
  NSErrorZVK.NSLocalizedRecoveryOptionsErrorKey, NSErrorZVK.NSRecoveryAttempterErrorKey, _
  NSErrorZVK.NSStringEncodingErrorKey, NSErrorZVK.NSURLErrorKey, NSErrorZVK.NSFilePathErrorKey)
For Each n As String In names
  Print n
Next
Print NSErrorZVK.Debugging
