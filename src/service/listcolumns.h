#pragma once

// The columns of the three list boxes, and the values their rows keep unseen. A value is numbered after
// the columns, as the texts of a ListRow are, and is read with ListBox::value().

// mBox.
namespace MailboxColumn {
enum : int {
    Marker, // "•" unread, "✔" answered, "◊" deleted: the row's state; "Status" to a screen reader
    Member, // the displayed member: a number, "» " and a number, or "SKEV"
    Date,   // local date and time; its tag is the creation time
    Preview,
    Count
};
}
// What ties an mBox row to its message and to the member it is with.
namespace MailboxValue {
enum : int {
    MessageId = MailboxColumn::Count,
    OtherParty, // the member number a reply goes to; "0" for an alert from SKEV
    End
};
}

// memberResults.
namespace MemberColumn {
enum : int {
    Online, // "•" when online now, with the help tag "Online now"; "Status" to a screen reader
    Number,
    Nick,
    Country,
    LastOnline, // its tag is the seconds of the last sign-in, 0 for never
    Count
};
}

// eventList.
namespace EventColumn {
enum : int { Title, Date, Count };
}
// The event's place in the calendar reply, whatever order the rows are in.
namespace EventValue {
enum : int { Position = EventColumn::Count, End };
}
