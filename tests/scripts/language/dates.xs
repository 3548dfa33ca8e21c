' The host's Date, DateTime and TimeZone: made with New and their constructors, fields read and
' written, the offset kept apart from the wall clock, and Print showing the SQLDateTime form.
Var d As New Date(2024, 1, 31, 10, 0, 0, 1.0)
Print d
Var total As Integer = d.TotalSeconds
Print total
d.Month = 2
Print d.SQLDate
d.GMTOffset = -5.5
Print d.Hour
Print d.Minute
Print d.GMTOffset
Print d.DayOfWeek
Var carried As New Date(2023, 13, 0, 24, 0, 75, 0)
Print carried
Var epoch As New Date(1904, 1, 1, 0, 0, 0, 0)
Print epoch.TotalSeconds
epoch.TotalSeconds = 2082844800
Print epoch

Var berlin As New TimeZone("Europe/Berlin")
Print berlin.Identifier
Var winter As New DateTime(1705320000, berlin)
Var summer As New DateTime(1721044800, berlin)
Print winter
Print summer
Print summer.TimeZone.Identifier
Var tz As New TimeZone(-19800)
Print tz.Identifier
Print tz.Abbreviation
Print tz.SecondsFromGMT
Var dt As New DateTime(2024, 7, 15, 14, 30, 15, 0, New TimeZone(3600))
Var seconds As Integer = dt.SecondsFrom1970
Print seconds
Print dt.Hour
Var leap As New DateTime(2000, 2, 29)
Print leap.Day
Try
  Var bad As New TimeZone("Mars/Olympus")
Catch e As InvalidArgumentException
  Print e.Message
End Try
Try
  Var bad As New DateTime(2024, 13, 1)
Catch e As InvalidArgumentException
  Print e.Message
End Try

Var now As New Date
Var here As New TimeZone
Print now.GMTOffset * 3600 = here.SecondsFromGMT
