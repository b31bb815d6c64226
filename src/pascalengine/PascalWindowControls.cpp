/*
 * Lets scripts build windows by forwarding properties and methods to controls that an installed
 * factory makes. RegisterPascalWindowControls declares the classes, largely from a table; a
 * script's Create then goes through NewControl, which wraps the window's control in a
 * TPascalControl that owns it. Event properties keep the script's routine and put a handler on the
 * control that calls it through the running TPascalScript. The items of lists live on the script
 * side and are pushed to the window before a form shows or ItemIndex is used. A factory must be
 * installed before a script creates its first control.
 */
#include "pascalengine/PascalWindowControls.h"

#include "foundation/Exceptions.h"
#include "foundation/UserInteraction.h"
#include "pascalengine/PascalScript.h"
#include "pascalengine/ScriptWindowControls.h"
#include "platform/pascal/PascalRun.h"
#include "platform/pascal/PascalStringList.h"

#include <QDate>
#include <QStringList>

#include <mutex>
#include <string_view>
#include <vector>

namespace kp {

namespace {

// Held while the factory is replaced or copied, since scripts on other threads may be creating
// controls at that moment.
std::mutex factoryLock;

// A static inside a function is made on first use, so the factory can be installed even while
// other statics are still being set up.
TScriptWindowControlFactory& Factory() {
  static TScriptWindowControlFactory factory;
  return factory;
}

// TDateTime counts days from 30 December 1899.
const QDate kDateTimeEpoch(1899, 12, 30);

// A control the script holds. Free (or the last reference) takes the control away; a child of a
// form that went before it is gone with the form's window.
class TPascalControl : public TPascalObject {
 public:
  TPascalControl(const TPascalClass* cls, std::unique_ptr<IScriptWindowControl> control)
      : TPascalObject(cls), control_(std::move(control)) {}

  // The accessors reach the control through here, so using it after Free raises a script error
  // instead of dereferencing null.
  IScriptWindowControl& Control() const {
    if (!control_) throw TException(QStringLiteral("The control has been freed."));
    return *control_;
  }
  // The items of lists and combo boxes go to the window before it shows them or selects one.
  void PushItems() const {
    // A script changes its string list without the control hearing of it, hence the explicit push.
    // Controls without items fail the cast and push nothing.
    if (auto* list = dynamic_cast<TPascalStringList*>(items.get()))
      Control().Set(QStringLiteral("Items"), list->items);
  }

  // Set by NewControl once the shared pointer exists, which the constructor cannot know yet. Event
  // handlers lock it to pass the control as Sender.
  std::weak_ptr<TPascalObject> self;
  std::shared_ptr<TPascalObject> items;  // TStrings of lists, none for other controls
  // The value the script assigned last, so that reading Parent gives back the same object; the
  // window side is told separately through SetParent.
  TPascalValue parent;
  // The routines are kept for reading the properties back. An event itself runs through the
  // handler that Event puts on the window's control.
  TPascalValue onClick;
  TPascalValue onChange;

 protected:
  void Free() override {
    // The handlers go first, so nothing the control does while it is being destroyed can call into
    // the script. The test also makes a second call harmless.
    if (control_) {
      control_->OnClick = {};
      control_->OnChange = {};
    }
    control_.reset();
    items.reset();
    parent = TPascalValue();
  }

 private:
  std::unique_ptr<IScriptWindowControl> control_;
};

// The lists and combo boxes of this thread's scripts, whose items a form pushes to its window
// before it shows.
std::vector<std::weak_ptr<TPascalControl>>& ListControls() {
  // One list per thread, so scripts on different threads need no lock here. The pointers are weak:
  // being listed does not keep a control alive.
  thread_local std::vector<std::weak_ptr<TPascalControl>> lists;
  return lists;
}

void PushAllItems() {
  auto& lists = ListControls();
  // Entries of controls that no longer exist are removed here, the one place where the list
  // shrinks.
  std::erase_if(lists, [](const std::weak_ptr<TPascalControl>& list) { return list.expired(); });
  // Takes in all lists of the thread, not just those on the form about to show. A freed control
  // that a script still refers to is skipped, because Control() would raise for it.
  for (const std::weak_ptr<TPascalControl>& weak : lists)
    if (const std::shared_ptr<TPascalControl> list = weak.lock(); list && !list->IsFreed())
      list->PushItems();
}

// Gives the bindings a reference they can use without a null test; a self that is no control
// becomes a script error.
TPascalControl& ControlOf(TPascalCall& call) {
  auto* control = call.SelfAs<TPascalControl>();
  if (control == nullptr) throw TException(QStringLiteral("Invalid class typecast"));
  return *control;
}

// kind is the lower-case letter from the class table; a letter other than i, b or d is treated as
// text.
TPascalValue ToPascal(const QVariant& value, char kind) {
  switch (kind) {
    case 'i':
      return TPascalValue(qint64(value.toLongLong()));
    case 'b':
      return TPascalValue(value.toBool());
    case 'd': {
      const QDate date = value.toDate();
      // Counts whole days, so the time of day is left out: 1 January 1900 is 2.0. An invalid date
      // gives 0.0, which is also the value of the epoch day itself.
      return TPascalValue(date.isValid() ? double(kDateTimeEpoch.daysTo(date)) : 0.0);
    }
    default:
      return TPascalValue(value.toString());
  }
}

QVariant ToQt(const TPascalValue& value, char kind) {
  switch (kind) {
    case 'i':
      return QVariant(qint64(value.AsInt()));
    case 'b':
      return QVariant(value.AsBool());
    case 'd':
      // The cast cuts the time of day off: 2.75 becomes day 2, which is 1 January 1900.
      return QVariant(kDateTimeEpoch.addDays(qint64(value.AsFloat())));
    default:
      return QVariant(value.AsString());
  }
}

// Gathers the registration calls on one engine. A class that could not be added is passed on as
// null and its members are skipped, so the caller can run through all declarations and ask for the
// first error at the end.
class TControlRegistrar {
 public:
  explicit TControlRegistrar(TPascalEngine& engine) : engine_(engine) {}

  void Check(const QString& what, const QString& error) {
    if (!error.isEmpty() && error_.isEmpty()) error_ = what + QStringLiteral(": ") + error;
  }
  TPascalClass* Class(const char* name, const char* parent) {
    QString error;
    TPascalClass* cls =
        engine_.AddClass(QString::fromLatin1(name), QString::fromLatin1(parent), &error);
    Check(QString::fromLatin1(name), error);
    return cls;
  }
  // "property Left: Integer" read and written through the control's property of that name;
  // kind i(nteger), s(tring), b(oolean) or d(ate).
  void Property(TPascalClass* cls, const char* name, const char* type, char kind,
                bool readOnly = false) {
    if (cls == nullptr) return;
    // The accessors capture this copy. name itself may not last, as in the class loop below, where
    // it points into a buffer that ends with each round.
    const QString property = QString::fromLatin1(name);
    const QString declaration =
        QStringLiteral("property %1: %2").arg(property, QString::fromLatin1(type));
    // Stays empty for a read-only property, so AddProperty gets a getter alone.
    TPascalNativeFunction setter;
    if (!readOnly)
      setter = [property, kind](TPascalCall& c) {
        TPascalControl& control = ControlOf(c);
        // An index means something only against the items the window knows. Without the push, a
        // script that adds its first line and then sets ItemIndex to 0 would select from a list
        // the window has not received.
        if (property == QLatin1String("ItemIndex")) control.PushItems();
        control.Control().Set(property, ToQt(c.Arg(0), kind));
        return TPascalValue();
      };
    Check(cls->Name() + u'.' + property, cls->AddProperty(
                                             declaration,
                                             [property, kind](TPascalCall& c) {
                                               // Reading ItemIndex pushes as well, so the answer
                                               // refers to the items as the script has them now.
                                               TPascalControl& control = ControlOf(c);
                                               if (property == QLatin1String("ItemIndex"))
                                                 control.PushItems();
                                               return ToPascal(control.Control().Get(property),
                                                               kind);
                                             },
                                             std::move(setter)));
  }
  // The error label carries the whole declaration, because the method's name is not passed
  // separately.
  void Method(TPascalClass* cls, const char* declaration, TPascalNativeFunction function) {
    if (cls == nullptr) return;
    Check(cls->Name() + QStringLiteral(": ") + QString::fromLatin1(declaration),
          cls->AddMethod(QString::fromLatin1(declaration), std::move(function)));
  }
  // OnClick or OnChange: the script's routine runs with the control as Sender while the run
  // is on (a control shown after its script ended calls nothing).
  void Event(TPascalClass* cls, const char* name) {
    if (cls == nullptr) return;
    // Decides which routine and which handler the two accessors work on; a name other than OnClick
    // is taken as OnChange.
    const bool click = qstrcmp(name, "OnClick") == 0;
    Check(cls->Name() + u'.' + QString::fromLatin1(name),
          cls->AddProperty(
              QStringLiteral("property %1: TNotifyEvent").arg(QString::fromLatin1(name)),
              [click](TPascalCall& c) {
                TPascalControl& control = ControlOf(c);
                return click ? control.onClick : control.onChange;
              },
              [click](TPascalCall& c) {
                TPascalControl& control = ControlOf(c);
                const TPascalValue routine = c.Arg(0);
                (click ? control.onClick : control.onChange) = routine;
                // Stays empty when the script assigns nil or the run has no TPascalScript.
                // Assigning the empty function to the control then removes the handler set before.
                std::function<void()> handler;
                auto* script = c.Run().HostDataAs<TPascalScript>();
                if (script != nullptr) {
                  auto callback = script->Callback(routine);
                  // Weak, because the handler is stored in a control that this same object owns. A
                  // strong pointer would close a cycle and keep both alive until Free.
                  const std::weak_ptr<TPascalObject> self = control.self;
                  if (callback)
                    handler = [callback, self] {
                      callback({TPascalValue::FromObject(self.lock())});
                    };
                }
                (click ? control.Control().OnClick : control.Control().OnChange) = handler;
                return TPascalValue();
              }));
  }
  QString Error() const { return error_; }
  TPascalEngine& Engine() const { return engine_; }

 private:
  TPascalEngine& engine_;
  QString error_;
};

// Makes the control of the class named in the call.
TPascalValue NewControl(TPascalCall& c, const TPascalClass* stringListClass, bool hasItems) {
  const TPascalClass* cls = c.ConstructedClass();
  // Copied under the lock but called after it is released, so a factory that takes its time, or
  // installs another one, does not block on the lock.
  TScriptWindowControlFactory factory;
  {
    const std::lock_guard<std::mutex> lock(factoryLock);
    factory = Factory();
  }
  // Creating a control takes both a factory and somebody who may be asked. If either is missing
  // the script gets an error at Create, before any window is touched.
  if (!factory || !UserInteraction().MayAsk())
    throw TException(QStringLiteral("No window can be shown here: the script cannot make a ") +
                     cls->Name() + u'.');
  QString error;
  // The factory receives the Pascal class name, such as TEdit. Null means failure; its own text is
  // used when it gives one, otherwise a general message.
  std::unique_ptr<IScriptWindowControl> control = factory(cls->Name(), error);
  if (!control)
    throw TException(error.isEmpty() ? QStringLiteral("The control ") + cls->Name() +
                                           QStringLiteral(" cannot be made.")
                                     : error);
  auto object = std::make_shared<TPascalControl>(cls, std::move(control));
  object->self = object;
  // The list is made together with the control, so a script can fill Items before there is
  // anything to show. If the engine had no TStringList class, the control is left without items.
  if (hasItems && stringListClass) {
    object->items = std::make_shared<TPascalStringList>(stringListClass);
    ListControls().push_back(object);
  }
  return TPascalValue::FromObject(object);
}

}  // namespace

// Takes effect for controls created from now on; a creation that has already copied the old
// factory finishes with it. Installing an empty factory makes NewControl refuse every control.
void InstallScriptWindowControls(TScriptWindowControlFactory factory) {
  const std::lock_guard<std::mutex> lock(factoryLock);
  Factory() = std::move(factory);
}

const TScriptWindowControlFactory& ScriptWindowControls() { return Factory(); }

QString RegisterPascalWindowControls(TPascalEngine& engine) {
  TControlRegistrar r(engine);
  r.Check(QStringLiteral("TNotifyEvent"),
          engine.AddType(QStringLiteral("TNotifyEvent"),
                         QStringLiteral("procedure(Sender: TObject);")));
  // ModalResult and Position go to the window as plain integers, so the window's controls have to
  // use these same numbers.
  const struct {
    const char* name;
    qint64 value;
  } constants[] = {
      {"mrNone", 0},           {"mrOk", 1},      {"mrCancel", 2},       {"mrAbort", 3},
      {"mrRetry", 4},          {"mrIgnore", 5},  {"mrYes", 6},          {"mrNo", 7},
      {"poDesigned", 0},       {"poDefault", 1}, {"poScreenCenter", 4}, {"poMainFormCenter", 6},
      {"poOwnerFormCenter", 7}};
  for (const auto& constant : constants)
    r.Check(QString::fromLatin1(constant.name),
            engine.AddIntegerConstant(QString::fromLatin1(constant.name), constant.value));

  // Looked up, not registered, so the engine's string list class must be there before this
  // function runs.
  const TPascalClass* stringList = engine.FindClass(QStringLiteral("TStringList"));
  // Shared by the classes of the table. AOwner has to be given but plays no part in NewControl:
  // the place of a control comes from Parent, and its lifetime from the script object.
  const auto constructor = [&r, stringList](TPascalClass* cls, bool hasItems) {
    if (cls == nullptr) return;
    r.Check(cls->Name() + QStringLiteral(".Create"),
            cls->AddConstructor(QStringLiteral("constructor Create(AOwner: TObject);"),
                                [stringList, hasItems](TPascalCall& c) {
                                  return NewControl(c, stringList, hasItems);
                                }));
  };

  // Controls
  TPascalClass* component = r.Class("TComponent", "");
  r.Property(component, "Name", "string", 's');
  TPascalClass* control = r.Class("TControl", "TComponent");
  for (const char* name : {"Left", "Top", "Width", "Height"})
    r.Property(control, name, "Integer", 'i');
  r.Property(control, "Visible", "Boolean", 'b');
  r.Property(control, "Enabled", "Boolean", 'b');
  r.Property(control, "Hint", "string", 's');
  if (control)
    r.Check(QStringLiteral("TControl.Parent"),
            control->AddProperty(
                QStringLiteral("property Parent: TControl"),
                [](TPascalCall& c) { return ControlOf(c).parent; },
                [](TPascalCall& c) {
                  TPascalControl& self = ControlOf(c);
                  const TPascalValue parent = c.Arg(0);
                  // nil, or an object that is no control, detaches the control and is stored as
                  // nil. If the container has been freed, Control() raises before anything is
                  // stored, so the window's parent and the remembered one stay in step.
                  auto* container = dynamic_cast<TPascalControl*>(parent.Object());
                  self.Control().SetParent(container ? &container->Control() : nullptr);
                  self.parent = container ? parent : TPascalValue::NilObject();
                  return TPascalValue();
                }));
  TPascalClass* winControl = r.Class("TWinControl", "TControl");
  r.Method(winControl, "procedure SetFocus;", [](TPascalCall& c) {
    ControlOf(c).Control().SetFocus();
    return TPascalValue();
  });

  // StdCtrls and Forms (no menus). Properties as "Name kind": s(tring), i(nteger), b(oolean),
  // d(ate); an upper-case kind is read-only.
  const struct {
    const char* name;
    bool hasItems;
    const char* properties;
    const char* event;
  } classes[] = {
      {"TLabel", false, "Caption s", ""},
      {"TEdit", false, "Text s,ReadOnly b,PasswordChar s,MaxLength i", "OnChange"},
      {"TMemo", false, "Text s,ReadOnly b", "OnChange"},
      {"TButton", false, "Caption s,ModalResult i,Default b,Cancel b", "OnClick"},
      {"TCheckBox", false, "Caption s,Checked b", "OnClick"},
      {"TRadioButton", false, "Caption s,Checked b", "OnClick"},
      {"TComboBox", true, "ItemIndex i,Text s", "OnChange"},
      {"TListBox", true, "ItemIndex i,Text S", "OnChange"},
      {"TGroupBox", false, "Caption s", ""},
      {"TPanel", false, "Caption s", ""},
      {"TDateTimePicker", false, "Date d", "OnChange"},
      {"TForm", false, "Caption s,ClientWidth i,ClientHeight i,Position i,ModalResult i", ""},
  };
  TPascalClass* form = nullptr;
  for (const auto& c : classes) {
    // TLabel descends from TControl directly and therefore has no SetFocus; the other classes get
    // it from TWinControl.
    TPascalClass* cls =
        r.Class(c.name, c.name == std::string_view("TLabel") ? "TControl" : "TWinControl");
    constructor(cls, c.hasItems);
    for (const QString& property : QString::fromLatin1(c.properties).split(u',')) {
      // Each entry is split at its blank. "Text S" gives the name Text and the kind S; lowered to
      // s it selects the type string, and because S and s differ the property is registered
      // read-only.
      const QByteArray name = property.section(u' ', 0, 0).toLatin1();
      const char kind = property.section(u' ', 1, 1).at(0).toLatin1();
      const char lower = char(QChar::fromLatin1(kind).toLower().toLatin1());
      const char* type = lower == 's'   ? "string"
                         : lower == 'i' ? "Integer"
                         : lower == 'b' ? "Boolean"
                                        : "TDateTime";
      r.Property(cls, name.constData(), type, lower, kind != lower);
    }
    // An empty event text means that the class has no event.
    if (*c.event) r.Event(cls, c.event);
    // Items has a getter alone: a script changes the lines of the list it gets and cannot put
    // another list in its place.
    if (c.hasItems && cls)
      r.Check(QString::fromLatin1(c.name) + QStringLiteral(".Items"),
              cls->AddProperty(QStringLiteral("property Items: TStrings"), [](TPascalCall& call) {
                return TPascalValue::FromObject(ControlOf(call).items);
              }));
    // Kept for the two methods below, which only forms have. It is null if TForm could not be
    // registered, and Method then skips them.
    if (c.name == std::string_view("TForm")) form = cls;
  }
  r.Method(form, "function ShowModal: Integer;", [](TPascalCall& c) {
    TPascalControl& self = ControlOf(c);
    // Has to come before ShowModal, which holds the script until the window closes; lines the
    // script added since the last push would otherwise be missing from the form.
    PushAllItems();
    return TPascalValue(qint64(self.Control().ShowModal()));
  });
  r.Method(form, "procedure Close;", [](TPascalCall& c) {
    ControlOf(c).Control().Close();
    return TPascalValue();
  });
  return r.Error();
}

}  // namespace kp
